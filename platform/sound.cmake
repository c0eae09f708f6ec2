# Sound cues through SDL_mixer, added to quorvex_platform.
# Included from platform/CMakeLists.txt after quorvex_platform is defined.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

target_sources(quorvex_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sdlcueplayer.h
    ${CMAKE_CURRENT_LIST_DIR}/sdlcueplayer.cpp
)
target_link_libraries(quorvex_platform PRIVATE PkgConfig::SDL2_MIXER ${CMAKE_DL_LIBS})
