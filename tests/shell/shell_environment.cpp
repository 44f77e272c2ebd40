// One QApplication for the whole test program on the offscreen platform, and a private session bus of its own,
// so that the program's bus names never meet a real desktop's.

#include "tests/shell/session_bus.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class CShellEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_bus = std::make_unique<CSessionBus>();
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override
    {
        m_application.reset();
        m_bus.reset();
    }

private:
    int m_argc = 1;
    char m_name[16] = "test_shell";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<CSessionBus> m_bus;
    std::unique_ptr<QApplication> m_application;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CShellEnvironment);

} // namespace
