#include "os/interpreter.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/play.hpp"
#include "os/error.hpp"
#include "support/scripted_host.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::readFile;
using testing_support::TempDir;

// Sets or unsets COMSPEC for one test and puts the old value back.
class ComspecGuard {
  public:
    explicit ComspecGuard(const char* value) {
        if (const char* old = std::getenv("COMSPEC")) old_ = old;
        if (value != nullptr) {
            ::setenv("COMSPEC", value, 1);
        } else {
            ::unsetenv("COMSPEC");
        }
    }
    ~ComspecGuard() {
        if (old_) {
            ::setenv("COMSPEC", old_->c_str(), 1);
        } else {
            ::unsetenv("COMSPEC");
        }
    }

  private:
    std::optional<std::string> old_;
};

// A host whose command runner is the real interpreter.
class ShellHost : public testing_support::ScriptedHost {
  public:
    void runCommand(const std::string& commandLine, const std::string& path) override {
        ScriptedHost::runCommand(commandLine, path);
        os::runInterpreter(commandLine, {path});
    }
};

// Makes `dir` the working directory for its lifetime.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(old_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path old_;
};

std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

std::string failure(const std::string& commandLine) {
    try {
        os::runInterpreter(commandLine);
    } catch (const os::Error& e) {
        return e.what();
    }
    return "";
}

// Every way of quoting %F in a row, with names that would run a command if the shell read them:
// the player gets the path as exactly one argument, and nothing else runs.
TEST(Interpreter, FileNamesWithShellCharactersReachThePlayerAsOneArgument) {
    ComspecGuard shell(nullptr);
    const std::vector<std::string> names = {
        "$(touch PWNED).mod",
        "`touch PWNED`.mod",
        "a;touch PWNED.mod",
        "c'; touch PWNED; '.mod",
        "d\"; touch PWNED; \".mod",
        "e\" $(touch PWNED) \".mod",
        "f'\"$(touch PWNED)\"'.mod",
        "g\ntouch PWNED.mod",
        "h  i\t*.mod",
        "-n.mod",
        "${PATH}$1\\.mod",
        "%F.mod",
    };
    struct Row {
        std::string command;
        std::string before, after;  // what the one argument holds around the path
    };
    const std::vector<Row> rows = {
        {"printf '[%s]' %F > out", "", ""},
        {"printf '[%s]' \"%F\" > out", "", ""},
        {"printf '[%s]' '%F' > out", "", ""},
        {"printf '[%s]' \"<%F>\" > out", "<", ">"},
        {"printf '[%s]' '<%F>' > out", "<", ">"},
        {"printf '[%s]' \\%F > out", "", ""},
        {"printf '[%s]' \"$(printf '%s' %F)\" > out", "", ""},
        {"printf '[%s]' \"`printf '%s' %F`\" > out", "", ""},
    };
    for (const Row& row : rows) {
        for (const std::string& name : names) {
            SCOPED_TRACE(row.command + " with " + name);
            TempDir dir;
            const std::string path = dir.write(name, "module bytes");
            // In the file's directory, so that whatever a name could run would land there too.
            WorkingDirectory in(dir.path());
            app::PlayerTable table;
            table.slots[1] = {"mod", row.command, ""};
            ShellHost host;
            app::playFile(host, table, dir.path().string(), name);
            EXPECT_EQ(host.commands.size(), 1u);
            EXPECT_EQ(readFile(dir.file("out")), "[" + row.before + path + row.after + "]");
            EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{name, "out"}));
        }
    }
}

TEST(Interpreter, ComspecGetsDashCAndTheLineOrNoArguments) {
    TempDir dir;
    const std::string script =
        dir.write("interp", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " + dir.file("args") + "\n");
    ::chmod(script.c_str(), 0755);
    ComspecGuard comspec(script.c_str());
    struct Case {
        std::string line, args;
    };
    for (const Case& c : std::vector<Case>{{"", "0|"}, {"play 'a b'; x", "2|-c|play 'a b'; x|"}}) {
        os::runInterpreter(c.line);
        EXPECT_EQ(readFile(dir.file("args")), c.args) << c.line;
    }
    // Parameters follow the line and the interpreter's own name; a shell has them as "$1" on.
    os::runInterpreter("play \"$1\"", {"/m/a b.MOD"});
    EXPECT_EQ(readFile(dir.file("args")), "4|-c|play \"$1\"|" + script + "|/m/a b.MOD|");
    os::runInterpreter("", {"/m/a b.MOD"});
    EXPECT_EQ(readFile(dir.file("args")), "0|") << "an interactive shell gets no arguments";
}

TEST(Interpreter, StartFailuresAndPlayerEndings) {
    TempDir dir;
    {
        ComspecGuard missing(dir.file("no-such-shell").c_str());
        EXPECT_EQ(failure("true"), "Illegal function call");
    }
    ComspecGuard empty("");  // an empty COMSPEC means /bin/sh
    const std::vector<std::string> lines = {"no-such-player-xyz 2>/dev/null", "exit 3",
                                            "kill -KILL $$", "kill -SEGV $$"};
    for (const std::string& line : lines) EXPECT_EQ(failure(line), "") << line;
    EXPECT_EQ(failure("echo ran > " + dir.file("marker")), "");
    EXPECT_EQ(readFile(dir.file("marker")), "ran\n");
}

// The "SigIgn:" or "SigBlk:" mask of one process, from a /proc status dump.
unsigned long long maskOf(const std::string& dump, const std::string& who,
                          const std::string& field) {
    std::istringstream in(dump);
    std::string line;
    const std::string key = who + ":" + field + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()), nullptr, 16);
    ADD_FAILURE() << "no " << key << " in " << dump;
    return 0;
}

TEST(Interpreter, ChildGetsDefaultSignalsWhileParentIgnoresInterrupts) {
    ComspecGuard shell(nullptr);
    TempDir dir;
    struct sigaction ignore {
    }, oldPipe{}, oldInt{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &oldPipe);  // an ignored signal must not reach the child
    ::sigaction(SIGINT, nullptr, &oldInt);

    // Shell builtins only, so the shell reads its own state while it is not waiting for a child.
    const std::string out = dir.file("status");
    os::runInterpreter(
        "for p in $$ $PPID; do while read -r k v; do case $k in SigIgn:|SigBlk:) "
        "echo \"$p:$k$v\";; esac; done < /proc/$p/status; done > " +
        out + "; echo $$ $PPID >> " + out);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);

    const std::string dump = readFile(out);
    std::istringstream pids(dump.substr(dump.rfind('\n', dump.size() - 2) + 1));
    std::string child, parent;
    pids >> child >> parent;
    ASSERT_FALSE(child.empty());
    const unsigned long long standard = (1ull << 31) - 1;  // signals 1 to 31; libc keeps the rest
    EXPECT_EQ(maskOf(dump, child, "SigIgn") & standard, 0u);
    EXPECT_EQ(maskOf(dump, child, "SigBlk") & standard, 0u);
    const unsigned long long interrupts = (1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1));
    EXPECT_EQ(maskOf(dump, parent, "SigIgn") & interrupts, interrupts);

    struct sigaction nowInt {};
    ::sigaction(SIGINT, nullptr, &nowInt);
    EXPECT_EQ(nowInt.sa_handler, oldInt.sa_handler);
}

// SIGTERM or SIGHUP while a player runs: the player gets it and ends, and then the program
// takes it too, as it would have without a player. A forked copy of this process plays.
TEST(Interpreter, TermAndHupWhileWaitingReachThePlayerThenEndTheProgram) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string pidFile = dir.file("player.pid");
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            // The shell gives the player its own process id: "exec" keeps it.
            std::string line = "echo $$ > " + pidFile;
            line += ".tmp; mv " + pidFile;
            line += ".tmp " + pidFile;
            line += "; exec sleep 30";
            os::runInterpreter(line);
            ::_exit(0);
        }
        pid_t player = 0;
        for (int i = 0; i < 500 && player == 0; ++i) {
            std::ifstream(pidFile) >> player;
            if (player == 0) ::usleep(10000);
        }
        ASSERT_GT(player, 0) << "the player never started";
        ::kill(program, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        bool playerGone = false;
        for (int i = 0; i < 300 && !playerGone; ++i) {
            playerGone = ::kill(player, 0) != 0;
            if (!playerGone) ::usleep(10000);
        }
        EXPECT_TRUE(playerGone) << "the player was left running";
        if (!playerGone) ::kill(player, SIGKILL);
    }
}

}  // namespace
