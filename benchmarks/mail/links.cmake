# The mail benchmarks run against the test servers of tests/support.
target_link_libraries(bench_mail PRIVATE qn_mail qn_test_support PkgConfig::LIBCURL)
