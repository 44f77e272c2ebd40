# The queries run through the engine; the floor is a bare SQLite scan.
target_link_libraries(bench_queries PRIVATE qn_engine PkgConfig::SQLITE3)
