#pragma once
// Memory about to be filled in one go, such as the record lists of a project being read.
// On a virtual machine every first touch of a page can cost several microseconds, which on
// a large project adds up to more than reading its file; asked for ahead, the system maps
// the whole range in one call, in large pages where it allows them.
#include <cstddef>

namespace vf::platform {

// A hint only: the contents are untouched and nothing fails. Meant for memory just
// reserved and not yet written, that will be written whole.
void prepare_for_filling(void* data, std::size_t bytes);

}  // namespace vf::platform
