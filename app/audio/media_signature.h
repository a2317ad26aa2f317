#pragma once
// The first bytes by which the sound files this program reads are known, shared by the
// header check before decoding and by the export's test of what a file really holds.
#include <cstdint>
#include <string_view>

namespace vf {

// The WAVE format tags of the sample encodings the program reads and writes.
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_FLOAT = 3;
inline constexpr std::uint16_t WAVE_FORMAT_ALAW = 6;
inline constexpr std::uint16_t WAVE_FORMAT_MULAW = 7;
inline constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

}  // namespace vf

namespace vf::signature {

// RIFF or RF64 with the WAVE form.
bool is_wave(std::string_view head);
bool is_id3_tag(std::string_view head);
bool is_flac(std::string_view head);
bool is_ogg(std::string_view head);
// An ISO base media file (MP4, M4A, MOV, HEIC): a box size, then "ftyp".
bool is_iso_media(std::string_view head);
// An MPEG audio frame header (MP1-MP3) with a valid version, layer, bit rate and rate.
bool is_mpeg_audio_frame(std::string_view head);
// An ADTS (raw AAC) frame header.
bool is_adts_frame(std::string_view head);

}  // namespace vf::signature
