#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kite::test {

// One recorded GL call: the function and up to three of its integer arguments (see the table in the
// source for which).
struct GlCall
{
    const char* name;
    long long args[3];
};

// While a recorder exists, the GL calls made by the engine and the tests (core functions linked through
// the wrappers, extension functions resolved through EGL) are counted and, when asked, logged in order.
// One recorder at a time, made on the thread whose calls it records.
class GlCallRecorder
{
public:
    // With timeCalls, the wall time spent inside the real GL functions is summed as well.
    explicit GlCallRecorder(bool keepLog = true, bool timeCalls = false);
    ~GlCallRecorder();
    GlCallRecorder(const GlCallRecorder&) = delete;
    GlCallRecorder& operator=(const GlCallRecorder&) = delete;

    size_t count(const std::string& name) const;
    size_t total() const { return totalCalls; }
    // Pixel bytes handed to glTexImage2D, glTexSubImage2D and glCompressedTexImage2D.
    size_t bytesUploaded() const { return uploaded; }
    const std::vector<GlCall>& calls() const { return log; }
    std::vector<GlCall> callsTo(const std::string& name) const;
    void clear();
    bool timesCalls() const { return timeCalls; }
    double secondsInGl() const { return timeInGl; }
    double secondsIn(const std::string& name) const;

    // Makes eglGetProcAddress answer null for the name, as a driver without that entry point would,
    // until the hiding is lifted.
    static void hideProcAddress(const std::string& name);
    static void showAllProcAddresses();

    // Called by the wrappers.
    void note(int function, long long a0, long long a1, long long a2);
    void noteUpload(size_t bytes);
    void addTimeInGl(int function, double seconds);

private:
    bool keepLog;
    bool timeCalls;
    size_t totalCalls = 0;
    size_t uploaded = 0;
    double timeInGl = 0;
    std::vector<size_t> counts;
    std::vector<double> times;
    std::vector<GlCall> log;
};

} // namespace kite::test
