# Helpers shared by the folder CMakeLists files.

set(VESKORA_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/data)
# The statement corpus lies beside the project (shared/corpus), or where
# -DVESKORA_CORPUS_DIR says (a work tree elsewhere); tests skip what needs it
# when it is absent.
if(NOT VESKORA_CORPUS_DIR)
  get_filename_component(VESKORA_CORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/corpus ABSOLUTE)
endif()

# veskora_library(<name> [DEPS <targets...>] [SOURCES <files...>])
# One static library per source folder; without SOURCES every .cpp of the
# folder is taken.
function(veskora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose code has not landed yet: dependents still link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# veskora_test(<name> [DEPS <targets...>] [SOURCES <files...>])
# One GoogleTest executable per test folder; without SOURCES every .cpp of
# the folder is taken. Tests see the fixture folders as compile definitions.
function(veskora_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VESKORA_TEST_DATA_DIR="${VESKORA_TEST_DATA_DIR}"
    VESKORA_CORPUS_DIR="${VESKORA_CORPUS_DIR}"
    VESKORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# veskora_existing_libraries(<out-var>): every project library that exists,
# dependents first, for the fuzz and benchmark executables that link them all.
function(veskora_existing_libraries out)
  set(libs)
  foreach(lib veskora_app veskora_services veskora_report veskora_pdf veskora_statement
              veskora_ui veskora_report_engine veskora_fonts veskora_net veskora_sys veskora_rtl)
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
