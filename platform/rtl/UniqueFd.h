#pragma once
// The owner of one file descriptor: closes it when it goes, on every path
// (an exception included), so no descriptor outlives its use.

#include <utility>

#include <unistd.h>

namespace rtl {

class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(FFd, -1); }
    // Closes the descriptor held (if any) and holds fd.
    void Reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }
    // Closes now, answering close's result (0, or -1 with errno set): a
    // write's last error may come only here.
    int Close() { return FFd >= 0 ? ::close(Release()) : 0; }

private:
    int FFd = -1;
};

} // namespace rtl
