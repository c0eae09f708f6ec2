# Tests of the sound cue player. Included from tests/platform/CMakeLists.txt.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

add_executable(tst_sdlcueplayer ${CMAKE_CURRENT_LIST_DIR}/tst_sdlcueplayer.cpp)
target_include_directories(tst_sdlcueplayer PRIVATE ${PROJECT_SOURCE_DIR}/platform)
target_compile_definitions(tst_sdlcueplayer PRIVATE
    QUORVEX_SOUNDS_DIR="${PROJECT_SOURCE_DIR}/assets/sounds"
    QUORVEX_SYSTEM_PYTHON3="${QUORVEX_SYSTEM_PYTHON3}"
    QUORVEX_SOUND_SERVER="${PROJECT_SOURCE_DIR}/tests/support/soundserver.py")
# The test looks at the mixer's state itself, hence SDL_mixer directly.
target_link_libraries(tst_sdlcueplayer PRIVATE quorvex_platform Qt6::Test PkgConfig::SDL2_MIXER)

add_test(NAME tst_sdlcueplayer COMMAND tst_sdlcueplayer)
# SDL's dummy driver opens without a sound device and plays in real time;
# the cases that need another driver, or a sound server of their own (the
# machine's kind, from tests/support/soundserver.py), set it up themselves. A player that blocked would hang the test, hence
# the time limit.
set_tests_properties(tst_sdlcueplayer PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy" TIMEOUT 60)
