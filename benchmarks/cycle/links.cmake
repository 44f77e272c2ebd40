# The cycle runs the monitor's state machine on forms of the engine against the test servers; the floor is bare
# libcurl and bare SQLite. The forms are built as the document tests build theirs.
target_link_libraries(bench_cycle PRIVATE qn_shell qn_test_support PkgConfig::LIBCURL PkgConfig::SQLITE3)
target_sources(bench_cycle PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/document/document_fixture.cpp)
