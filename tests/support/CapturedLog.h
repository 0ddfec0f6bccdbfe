#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Switches log levels on and captures standard error until lines() is called;
// every level is switched off again when the capture ends.
class CapturedLog
{
public:
    explicit CapturedLog(std::initializer_list<int> levels = { 1, 2, 3 });
    ~CapturedLog();

    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Ends the capture; each logged line as "LEVEL message" without its time stamp
    // (plain lines as the message alone).
    std::vector<std::string> lines();

    // Ends the capture; standard error as written, time stamps included.
    std::string text();

private:
    void stop();

    bool m_capturing = false;
    std::string m_text;
};
