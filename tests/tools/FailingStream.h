#pragma once
// An output stream that takes a given number of bytes and then fails, as a
// full disk does.

#include <ostream>
#include <streambuf>

namespace fixture {

class FullDiskBuffer : public std::streambuf {
public:
  explicit FullDiskBuffer(std::size_t capacity) : fCapacity(capacity) {}
  std::size_t written() const { return fWritten; }

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (fWritten == fCapacity) return traits_type::eof();
    ++fWritten;
    return c;
  }

private:
  std::size_t fCapacity;
  std::size_t fWritten = 0;
};

}  // namespace fixture
