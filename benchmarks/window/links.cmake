# The window benchmarks run the program's own windows offscreen: every file here adds BENCHMARK()s that set the
# counters "ratio" and "goal" (benchmarks/support/ratio_reporter.h); main.cpp gives them a QApplication.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(bench_window PRIVATE qn_shell Qt6::Widgets Qt6::Test PkgConfig::SQLITE3)
