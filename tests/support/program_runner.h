#pragma once
// Runs another program with pipes to its standard input and output, for tests that need a second program on
// the same database file (the sqlite3 shell).

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class CProgramRunner
{
public:
    explicit CProgramRunner(std::vector<std::string> arguments)
    {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            dup2(output[1], 2);
            close(input[1]);
            close(output[0]);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = fdopen(input[1], "w");
        m_output = fdopen(output[0], "r");
    }
    ~CProgramRunner() { Finish(); }

    void Send(const std::string& text)
    {
        std::fputs(text.c_str(), m_input);
        std::fflush(m_input);
    }
    // The next line of output, without its line end; empty at the end.
    std::string ReadLine()
    {
        std::string line;
        for (int c; (c = std::fgetc(m_output)) != EOF && c != '\n';)
            line += static_cast<char>(c);
        return line;
    }
    // Closes the input, reads the rest of the output and waits for the program.
    std::string Finish()
    {
        std::string rest;
        if (m_input) {
            std::fclose(m_input);
            m_input = nullptr;
        }
        if (m_output) {
            for (int c; (c = std::fgetc(m_output)) != EOF;)
                rest += static_cast<char>(c);
            std::fclose(m_output);
            m_output = nullptr;
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        return rest;
    }

private:
    pid_t m_pid = -1;
    FILE* m_input = nullptr;
    FILE* m_output = nullptr;
};

// The output of `sqlite3 -batch path sql`.
inline std::string RunSqlite(const std::string& path, const std::string& sql)
{
    CProgramRunner runner({"sqlite3", "-batch", path, sql});
    return runner.Finish();
}
