# The floor of the record-set benchmark runs bare SQLite statements.
target_link_libraries(bench_records PRIVATE PkgConfig::SQLITE3)
