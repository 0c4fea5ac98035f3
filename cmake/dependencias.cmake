# Third-party libraries. SQLite is compiled here from the amalgamation that
# tools/preparar fetched; the system's libsqlite3 is never linked.
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
if(VELMORA_PRUEBAS)
  find_package(GTest REQUIRED)
endif()
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()

set(VELMORA_SQLITE_VERSION 3.50.2)
set(VELMORA_SQLITE_SHA256 a913223215ca54cd5957c46bbc2d1b3d480e1d4e166553f65998df148c82cc55)
if(NOT VELMORA_SQLITE_DIR)
  if(DEFINED ENV{VELMORA_SQLITE_DIR})
    set(VELMORA_SQLITE_DIR "$ENV{VELMORA_SQLITE_DIR}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(VELMORA_SQLITE_DIR "$ENV{XDG_CACHE_HOME}/velmora/sqlite-${VELMORA_SQLITE_VERSION}")
  else()
    set(VELMORA_SQLITE_DIR "$ENV{HOME}/.cache/velmora/sqlite-${VELMORA_SQLITE_VERSION}")
  endif()
endif()
# Stops the configuration unless `archivo` is there with the pinned sha256.
function(velmora_exigir_sha256 archivo sha que)
  if(NOT EXISTS "${archivo}")
    message(FATAL_ERROR "No está ${archivo}: corré tools/preparar")
  endif()
  file(SHA256 "${archivo}" _sha)
  if(NOT _sha STREQUAL sha)
    message(FATAL_ERROR "${archivo} no es ${que}")
  endif()
endfunction()
velmora_exigir_sha256("${VELMORA_SQLITE_DIR}/sqlite3.c" ${VELMORA_SQLITE_SHA256} "SQLite ${VELMORA_SQLITE_VERSION}")

add_library(sqlite3_velmora STATIC "${VELMORA_SQLITE_DIR}/sqlite3.c")
target_include_directories(sqlite3_velmora SYSTEM PUBLIC "${VELMORA_SQLITE_DIR}")
target_compile_definitions(sqlite3_velmora PUBLIC
  SQLITE_THREADSAFE=1            # serialized build; connections ask for NOMUTEX themselves
  SQLITE_DEFAULT_SYNCHRONOUS=2   # FULL, also for connections that never set it
  SQLITE_DEFAULT_WAL_SYNCHRONOUS=2
  SQLITE_DQS=0
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_OMIT_DEPRECATED
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_USE_URI=1
  SQLITE_ENABLE_COLUMN_METADATA
  SQLITE_ENABLE_MATH_FUNCTIONS
)
# Savepoint and statement journals stay in memory up to 1 MiB a connection
# (64 KiB by default): the savepoint of one order in a shared batch keeps
# about 80 KiB of pages, and past 64 KiB each page it touched went to a
# temporary file, a system call each, while the write lock was held.
target_compile_definitions(sqlite3_velmora PRIVATE SQLITE_STMTJRNL_SPILL=1048576)
# The amalgamation is third-party code: keep its warnings and the sanitizers'
# instrumentation out of our signal.
target_compile_options(sqlite3_velmora PRIVATE -w -O2)
target_link_libraries(sqlite3_velmora PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

# noble-hashes: the ES modules that tools/preparar fetched, each checked
# against its pinned sha256 and built into the program unchanged.
set(VELMORA_NOBLE_VERSION 1.0.0)
if(NOT VELMORA_NOBLE_DIR)
  if(DEFINED ENV{VELMORA_NOBLE_DIR})
    set(VELMORA_NOBLE_DIR "$ENV{VELMORA_NOBLE_DIR}")
  else()
    get_filename_component(_cache "${VELMORA_SQLITE_DIR}" DIRECTORY)
    set(VELMORA_NOBLE_DIR "${_cache}/noble-hashes-${VELMORA_NOBLE_VERSION}")
  endif()
endif()
file(STRINGS "${PROJECT_SOURCE_DIR}/tools/noble-hashes.sha256" _noble_lineas)
set(VELMORA_NOBLE_ARCHIVOS)
foreach(_linea IN LISTS _noble_lineas)
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" _ "${_linea}")
  set(_archivo "${VELMORA_NOBLE_DIR}/esm/${CMAKE_MATCH_2}")
  velmora_exigir_sha256("${_archivo}" ${CMAKE_MATCH_1} "el de noble-hashes ${VELMORA_NOBLE_VERSION}")
  list(APPEND VELMORA_NOBLE_ARCHIVOS "${_archivo}")
endforeach()

# The npm tools (tools/web): Tailwind CSS for the style sheet and, in the
# tests, playwright-core. tools/preparar installs them from the lockfile into
# a cache folder named after it.
find_program(VELMORA_NODE node REQUIRED)
if(NOT VELMORA_WEB_DIR)
  file(SHA256 "${PROJECT_SOURCE_DIR}/tools/web/package-lock.json" _lock_sha)
  string(SUBSTRING "${_lock_sha}" 0 16 _lock_sha)
  if(DEFINED ENV{VELMORA_WEB_DIR})
    set(VELMORA_WEB_DIR "$ENV{VELMORA_WEB_DIR}")
  elseif(DEFINED ENV{VELMORA_CACHE})
    set(VELMORA_WEB_DIR "$ENV{VELMORA_CACHE}/web-${_lock_sha}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(VELMORA_WEB_DIR "$ENV{XDG_CACHE_HOME}/velmora/web-${_lock_sha}")
  else()
    set(VELMORA_WEB_DIR "$ENV{HOME}/.cache/velmora/web-${_lock_sha}")
  endif()
endif()
if(NOT EXISTS "${VELMORA_WEB_DIR}/.completo")
  message(FATAL_ERROR "No están las herramientas web en ${VELMORA_WEB_DIR}: corré tools/preparar")
endif()
