# tv_add_library(<name> [GLOB <dir>] [SOURCES ...] [DEPS ...])
# A static library made of every .cpp of one folder (non-recursive), so that
# adding a file to a subsystem never needs a build-file edit.
function(tv_add_library name)
  cmake_parse_arguments(A "" "GLOB" "SOURCES;DEPS" ${ARGN})
  set(srcs ${A_SOURCES})
  if(A_GLOB)
    # Headers too, so that moc sees the Q_OBJECT classes they declare.
    file(GLOB globbed CONFIGURE_DEPENDS ${A_GLOB}/*.cpp ${A_GLOB}/*.c ${A_GLOB}/*.h)
    list(APPEND srcs ${globbed})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# tv_add_gtest(<name> SOURCES ... DEPS ... [LABELS ...])
# One GoogleTest executable under build/tests/, registered with CTest case by case.
function(tv_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVIREL_PROGRAM_DIR="${TAVIREL_PROGRAM_DIR}"
    TAVIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIREL_PROGRAM_DIR=${TAVIREL_PROGRAM_DIR}"
               LABELS "${A_LABELS}" TIMEOUT 300)
endfunction()

# tv_add_gtest_dir(DEPS ... [LABELS ...])
# One test executable per *_test.cpp in the calling folder, named after the file
# (tests/audio/iir_filter_test.cpp -> test_audio_iir_filter), all linked to DEPS.
function(tv_add_gtest_dir)
  cmake_parse_arguments(A "" "" "DEPS;LABELS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    tv_add_gtest(test_${folder}_${stem} SOURCES ${src} DEPS ${A_DEPS} LABELS ${A_LABELS})
  endforeach()
endfunction()

# tv_add_benchmark(<name> SOURCES ... DEPS ...): a Google Benchmark program under build/bench/.
function(tv_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE TAVIREL_PROGRAM_DIR="${TAVIREL_PROGRAM_DIR}")
endfunction()

# tv_add_program_module(<name> SOURCES ... DEPS ...)
# lib<name>.so in the program directory, loaded by the program at run time
# (platform/program_module.h): one entry point exported (exports.map beside
# the sources), everything else hidden, no symbol left unresolved. Test
# programs live in tests/ below the program directory; a copy there lets them
# find the library beside themselves, as the program does.
function(tv_add_program_module name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  # clang leaves the sanitizer runtime to the executable, so a sanitized
  # module has its runtime symbols unresolved until it is loaded.
  if(NOT (TAVIREL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    AUTOMOC OFF CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${map})
  if(TAVIREL_TESTS)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/tests/)
  endif()
endfunction()
