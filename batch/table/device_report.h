#pragma once

#include <string>
#include <string_view>

// What an apply or a watch says about its device, in one voice, as a service's log names the
// link it is about: the program and the device are named here once, the device quoted as
// every word from outside is, so that no message words its own prefix.
//   error("stopped; 3 changes not made")   radio0's fault or fate, on standard error:
//                                          "callsign-arp-batch: radio0: stopped; ..."
//   subject_error("went away")             the device as the sentence's subject:
//                                          "callsign-arp-batch: radio0 went away"
//   message("cannot give " + device() + " ...")  a sentence that names it in its own place
//   line("own address ...")                the report, on standard output: "radio0: own ..."
class DeviceReport {
 public:
  DeviceReport(const char* program, const char* device);

  const char* program() const { return program_; }
  const char* device_name() const { return device_name_; }  // as given
  const std::string& device() const { return device_; }     // quoted

  void error(std::string_view what) const;
  void subject_error(std::string_view what) const;
  void message(std::string_view text) const;
  // A line that names its own place ("net.txt:3: ...", "radio0: ..."), as it is.
  void note(std::string_view whole) const;

  // Report lines; line(what) is "DEVICE: what", subject_line(what) "DEVICE what", and
  // text(whole) a line that is not about the device alone ("add 44.131.91.2 ..."). They go
  // out as the output is flushed.
  void line(std::string_view what) const;
  void subject_line(std::string_view what) const;
  void text(std::string_view whole) const;

 private:
  const char* program_;
  const char* device_name_;
  std::string device_;
};
