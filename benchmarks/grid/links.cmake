# The grid benchmark opens the Data pane itself, and pages with keys; its tables are filled with bare SQLite
# statements.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(bench_grid PRIVATE qn_shell Qt6::Test PkgConfig::SQLITE3)
