# The floor of the report benchmark runs bare SQLite statements.
target_link_libraries(bench_report PRIVATE qn_reports PkgConfig::SQLITE3)
