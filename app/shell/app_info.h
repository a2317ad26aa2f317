#pragma once
// Application identity, fixed at build time.

namespace vf {

inline constexpr const char* APP_NAME = "Velnor Fenzo";
inline constexpr const char* ORG_NAME = "Velnor";
inline constexpr const char* APP_VERSION = "1.2.0";
inline constexpr const char* PUBLISHER = "Velnor Works";
inline constexpr const char* PUBLISHER_URL = "https://velnor.works";

}  // namespace vf
