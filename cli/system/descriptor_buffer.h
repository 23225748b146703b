// A standard stream's bytes straight to its descriptor, as safe text
// (safe_text.h), keeping why the first write failed: the end of the run
// tells a report that never arrived. A closed pipe still ends the program by
// SIGPIPE, as it ends cat.
#pragma once

#include <mutex>
#include <streambuf>
#include <string>

namespace cli {

class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  ~DescriptorBuffer() override;

  // Sends everything held, a character cut short too; 0 while every byte so far reached the
  // descriptor, else the errno of the first that did not.
  int finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void send(bool last);

  int fd_;
  int failure_ = 0;
  std::string held_, safe_;
  std::mutex guard_;  // the batch's threads share std::cerr
};

}  // namespace cli
