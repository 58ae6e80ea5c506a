// Runs one test program and passes its standard output on with the \uXXXX
// escapes that QTest writes for non-ASCII characters turned back into UTF-8,
// so that a failing comparison shows "应收:193800.00", not "\u5E94\u6536...".
// The exit status is the test program's.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int hexValue(const std::string& s, size_t at)
{
    int v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= c - '0';
        else if (c >= 'a' && c <= 'f')
            v |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v |= c - 'A' + 10;
        else
            return -1;
    }
    return v;
}

void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Turns every \uXXXX (and surrogate pair) of one line into UTF-8; control
// characters and anything malformed stay escaped.
std::string readable(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '\\' && i + 6 <= line.size() && line[i + 1] == 'u') {
            int cp = hexValue(line, i + 2);
            size_t used = 6;
            if (cp >= 0xD800 && cp < 0xDC00 && i + 12 <= line.size() && line[i + 6] == '\\' && line[i + 7] == 'u') {
                const int low = hexValue(line, i + 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    used = 12;
                }
            }
            if (cp >= 0xA0 && !(cp >= 0xD800 && cp < 0xE000)) {
                appendUtf8(out, unsigned(cp));
                i += used;
                continue;
            }
        }
        out += line[i++];
    }
    return out;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s test-program [arguments]\n", argv[0]);
        return 2;
    }
    // A run on the database server without a test server is skipped.
    const char* engine = std::getenv("HB_TEST_ENGINE");
    const char* server = std::getenv("HB_TEST_PG_SERVER");
    if (engine && std::string(engine) == "server" && (!server || !*server)) {
        std::puts("skipped: no test database server (HB_TEST_PG_SERVER)");
        return 77;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return 2;
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    ::close(fds[1]);
    FILE* in = ::fdopen(fds[0], "r");
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        line += char(c);
        if (c == '\n') {
            std::fputs(readable(line).c_str(), stdout);
            std::fflush(stdout);
            line.clear();
        }
    }
    std::fputs(readable(line).c_str(), stdout);
    std::fflush(stdout);
    std::fclose(in);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
