#pragma once
// A file's bytes seen in place through the system's file cache. Reading a long file into
// memory of our own first fills and copies every page of it, which on a large project
// costs more than parsing the text.
#include <filesystem>
#include <string_view>

namespace vf::platform {

class MappedFile {
public:
    // Maps the whole file read-only. Never throws: when the file cannot be opened or
    // mapped (missing, empty, not a regular file) mapped() is false and the caller reads
    // it the ordinary way, which also gives the precise error.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool mapped() const { return data_ != nullptr; }
    // Valid while this object lives. The program replaces its files by renaming a new
    // one over them, so a mapped file never shrinks under the reader. Windows refuses
    // that rename while the file is mapped, so map only for the length of a read.
    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vf::platform
