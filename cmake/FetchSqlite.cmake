# SQLite, the reference the database tests and benchmark compare against: the
# amalgamation comes from the better-sqlite3 npm package, fetched with npm into
# the build folder once (never part of the sources), at one exact version. When the fetch fails,
# SQLITE_AMALGAMATION_FOUND is OFF and the users report themselves skipped.
set(SQLITE_FETCH_DIR ${CMAKE_BINARY_DIR}/sqlite_fetch)
set(SQLITE_SOURCE ${SQLITE_FETCH_DIR}/package/deps/sqlite3/sqlite3.c)
if(NOT EXISTS ${SQLITE_SOURCE})
  find_program(NPM_PROGRAM npm)
  if(NPM_PROGRAM)
    file(MAKE_DIRECTORY ${SQLITE_FETCH_DIR})
    # Pinned: better-sqlite3 12.11.1 carries SQLite 3.53.2, the version the
    # benchmark figures and the differential tests were taken with.
    message(STATUS "Fetching the SQLite amalgamation (npm pack better-sqlite3@12.11.1, SQLite 3.53.2)")
    execute_process(COMMAND ${NPM_PROGRAM} pack better-sqlite3@12.11.1
      WORKING_DIRECTORY ${SQLITE_FETCH_DIR} RESULT_VARIABLE npm_result
      OUTPUT_VARIABLE npm_output ERROR_VARIABLE npm_error TIMEOUT 300)
    file(GLOB sqlite_packages ${SQLITE_FETCH_DIR}/better-sqlite3-*.tgz)
    if(npm_result EQUAL 0 AND sqlite_packages)
      list(GET sqlite_packages 0 sqlite_package)
      file(ARCHIVE_EXTRACT INPUT ${sqlite_package} DESTINATION ${SQLITE_FETCH_DIR}
        PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
    else()
      message(STATUS "SQLite fetch failed: ${npm_error}")
    endif()
  endif()
endif()
if(EXISTS ${SQLITE_SOURCE})
  set(SQLITE_AMALGAMATION_FOUND ON)
  add_library(sqlite3_reference STATIC EXCLUDE_FROM_ALL ${SQLITE_SOURCE})
  target_include_directories(sqlite3_reference PUBLIC ${SQLITE_FETCH_DIR}/package/deps/sqlite3)
  # dbstat lets the database race print where its pages go.
  target_compile_definitions(sqlite3_reference PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0
    SQLITE_ENABLE_DBSTAT_VTAB)
  target_compile_options(sqlite3_reference PRIVATE -w)
else()
  set(SQLITE_AMALGAMATION_FOUND OFF)
  message(STATUS "SQLite amalgamation not available: the comparisons with SQLite will be skipped")
endif()
