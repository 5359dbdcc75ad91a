# Every third-party library the project links, found once, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

find_package(box2d REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(pugixml REQUIRED)
find_package(ZLIB REQUIRED)

if(QUORVEX_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUORVEX_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Targets to link against:
#   PkgConfig::SDL2 PkgConfig::SDL2_IMAGE PkgConfig::SDL2_TTF  PkgConfig::OPENAL PkgConfig::VORBIS
#   box2d::box2d  SQLiteCpp PkgConfig::SQLITE3  nlohmann_json::nlohmann_json  OpenSSL::Crypto
#   PkgConfig::LIBZIP  CURL::libcurl  PkgConfig::HTTPLIB PkgConfig::SODIUM  pugixml::pugixml  ZLIB::ZLIB
#   PkgConfig::CAIRO (tools only)  GTest::gtest GTest::gmock  benchmark::benchmark
