# The floor of the record-set benchmark runs bare SQLite statements; the table is the engine's Data table.
target_link_libraries(bench_records PRIVATE PkgConfig::SQLITE3 qn_engine)
