# velmora_biblioteca(name DEPENDE lib...)
# Builds every .cc of the calling folder (recursively) into the static library
# `name`, except *_test.cc (the library's one test binary, name_pruebas) and
# *_bench.cc (name_bench, only with VELMORA_BENCH). A subfolder with a
# CMakeLists.txt of its own is a library of its own and is left out. Includes
# are written from the repository root.
function(velmora_biblioteca nombre)
  cmake_parse_arguments(A "" "" "DEPENDE;DEPENDE_PRUEBAS" ${ARGN})
  file(GLOB_RECURSE _todo CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cc")
  file(GLOB_RECURSE _listas CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(_lista IN LISTS _listas)
    get_filename_component(_aparte "${_lista}" DIRECTORY)
    set(_quedan "")
    foreach(_archivo IN LISTS _todo)
      string(FIND "${_archivo}" "${_aparte}/" _en)
      if(NOT _en EQUAL 0)
        list(APPEND _quedan "${_archivo}")
      endif()
    endforeach()
    set(_todo ${_quedan})
  endforeach()
  set(_fuentes ${_todo})
  list(FILTER _fuentes EXCLUDE REGEX "(_test|_bench)\\.cc$")
  list(FILTER _fuentes EXCLUDE REGEX "/main\\.cc$")
  set(_pruebas ${_todo})
  list(FILTER _pruebas INCLUDE REGEX "_test\\.cc$")
  set(_bench ${_todo})
  list(FILTER _bench INCLUDE REGEX "_bench\\.cc$")

  if(_fuentes)
    add_library(${nombre} STATIC ${_fuentes})
    target_include_directories(${nombre} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${nombre} PUBLIC ${A_DEPENDE})
  else()
    add_library(${nombre} INTERFACE)
    target_include_directories(${nombre} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${nombre} INTERFACE ${A_DEPENDE})
  endif()

  if(VELMORA_PRUEBAS AND _pruebas)
    add_executable(${nombre}_pruebas ${_pruebas})
    target_link_libraries(${nombre}_pruebas PRIVATE ${nombre} pruebas ${A_DEPENDE_PRUEBAS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${nombre}_pruebas
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      PROPERTIES ENVIRONMENT "VELMORA_FUENTES=${PROJECT_SOURCE_DIR}")
  endif()

  if(VELMORA_BENCH AND _bench)
    add_executable(${nombre}_bench ${_bench})
    target_link_libraries(${nombre}_bench PRIVATE ${nombre} pruebas ${A_DEPENDE_PRUEBAS} benchmark::benchmark_main)
  endif()
endfunction()
