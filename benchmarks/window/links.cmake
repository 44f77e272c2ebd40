# The window benchmarks run the program's own windows offscreen: every file here adds BENCHMARK()s that set the
# counters "ratio" and "goal" (benchmarks/support/ratio_reporter.h); main.cpp gives them a QApplication.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(bench_window PRIVATE qn_shell Qt6::Widgets Qt6::Test PkgConfig::SQLITE3)

# The start-up floor is a program of its own, so that it loads no more than an empty Qt main window needs.
add_executable(bench_window_empty_window ${CMAKE_CURRENT_LIST_DIR}/empty_window/empty_main_window.cpp)
target_link_libraries(bench_window_empty_window PRIVATE Qt6::Widgets)
add_dependencies(bench_window bench_window_empty_window)
target_compile_definitions(bench_window PRIVATE
    QUORIN_EMPTY_WINDOW_PROGRAM="$<TARGET_FILE:bench_window_empty_window>")
