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
    void runCommand(const std::string& commandLine) override {
        ScriptedHost::runCommand(commandLine);
        os::runInterpreter(commandLine);
    }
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

TEST(Interpreter, FileNamesWithShellCharactersPlayThatFileOnly) {
    ComspecGuard shell(nullptr);
    const std::vector<std::string> names = {
        "a;touch x.MOD",      "b$(touch y)`touch z`.MOD",
        "c'; touch w; '.MOD", "d\"$HOME\" & touch v.MOD",
        "e\ntouch u.MOD",     "f g  h.MOD",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TempDir dir;
        dir.write(name, "module bytes");
        app::PlayerTable table;
        table.slots[1] = {
            "MOD", "cd " + app::shellQuote(dir.path().string()) + " && cat %F > copy.out", ""};
        ShellHost host;
        app::cmdPlay(host, table, dir.path().string(), name);
        EXPECT_EQ(host.commands.size(), 1u);
        EXPECT_EQ(readFile(dir.file("copy.out")), "module bytes");
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{name, "copy.out"}));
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
            os::runInterpreter("echo $$ > " + pidFile + ".tmp; mv " + pidFile + ".tmp " + pidFile +
                               "; exec sleep 30");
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
