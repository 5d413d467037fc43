// The dialogue end to end: the built program run with given standard input, its exact output
// and exit status compared.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dialogue_harness.h"

namespace {

// One run of the dialogue with all of standard input given at once. The last field is the text the
// program should take as the IP address, which may be a remnant such as "x": the dialogue does not
// check its form.
struct DialogueCase {
  const char* name;
  std::string input;
  const char* address;
  std::string ip_address_text;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, PrintsTheAddressAndTheArpCommand) {
  const DialogueCase& c = GetParam();
  const ChildResult result = run_program(c.input);
  // The output of a run that timed out may be cut anywhere, so nothing after this is compared
  // then.
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.out, transcript(c.address, c.ip_address_text));
  // Senseless answers and an early end of input are no errors either: every case expects silence
  // here and status 0.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

// All 45 characters differ, so a cut at the wrong place shows in the text: the first 39 end in
// "C".
const std::string k45Characters = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHI";

// The port less one gives four bits, spread over the lowest bits of bytes 2 to 5; port 0 or no
// number counts as port 1. Port 16 gives 15 and sets all four. Port -1 gives -2, whose low bits 0,
// 1, 1, 1 make 34:39:3d:41. Port 2^32 gives 15 as well, where a wrap to 32 bits would have made it
// port 0. Text that is no number stays unread and becomes the address, so "+x" comes back with its
// sign.
INSTANTIATE_TEST_SUITE_P(
    Answers, Dialogue,
    testing::Values(
        DialogueCase{"sample", "ABCDEF\n1\n10.0.0.1\n\n", "82:84:34:38:3c:40", "10.0.0.1"},
        DialogueCase{"broadcast", "qst\n7\n44.0.0.1\n\n", "ff:ff:ff:ff:ff:ff", "44.0.0.1"},
        DialogueCase{"broadcast_ssid", "QsT-5\n2\n44.0.0.1\n\n", "ff:ff:ff:ff:ff:ff", "44.0.0.1"},
        DialogueCase{"lower_case", "x1y-7\n3\n44.1.2.3\n\n", "b0:62:8e:03:02:00", "44.1.2.3"},
        DialogueCase{"upper_case", "X1Y-7\n3\n44.1.2.3\n\n", "b0:62:8e:03:02:00", "44.1.2.3"},
        DialogueCase{"port_0_is_port_1", "ABCDEF\n0\n1.2.3.4\n\n", "82:84:34:38:3c:40", "1.2.3.4"},
        DialogueCase{"port_17_is_port_1", "ABCDEF\n17\n1.2.3.4\n\n", "82:84:34:38:3c:40",
                     "1.2.3.4"},
        DialogueCase{"port_16", "ABCDEF-15\n16\n1.2.3.4\n\n", "82:84:37:3b:3f:43", "1.2.3.4"},
        DialogueCase{"negative_port", "ABCDEF\n-1\n1.2.3.4\n\n", "82:84:34:39:3d:41", "1.2.3.4"},
        DialogueCase{"blanks_around_answers", " \t\r\n ABCDEF \n\n +2 \n\t1.2.3.4\n\n",
                     "82:84:35:38:3c:40", "1.2.3.4"},
        DialogueCase{"all_on_one_line", "ABCDEF 2 1.2.3.4\n\n", "82:84:35:38:3c:40", "1.2.3.4"},
        DialogueCase{"crlf_answers", "ABCDEF\r\n2\r\n1.2.3.4\r\n\r\n", "82:84:35:38:3c:40",
                     "1.2.3.4"},
        // An eleventh character onward is the next answer.
        DialogueCase{"callsign_spills_into_port", "N0CALLABCD5\n1.2.3.4\n", "9c:60:34:2c:59:58",
                     "1.2.3.4"},
        DialogueCase{"callsign_spills_into_address", "ABCDEFGHIJKLM\n", "82:84:34:38:3c:40", "KLM"},
        DialogueCase{"port_not_a_number", "ABCDEF\nabc\n", "82:84:34:38:3c:40", "abc"},
        DialogueCase{"sign_alone", "ABCDEF\n-\n", "82:84:34:38:3c:40", "-"},
        DialogueCase{"sign_before_letters", "ABCDEF\n+x\n", "82:84:34:38:3c:40", "+x"},
        DialogueCase{"port_with_trailing_letters", "ABCDEF\n2x\n", "82:84:35:38:3c:40", "x"},
        // Numbers of any length keep their exact value: 4294967313 is 2^32 + 17.
        DialogueCase{"port_past_32_bits", "ABCDEF\n4294967313\n1.2.3.4\n\n", "82:84:34:38:3c:40",
                     "1.2.3.4"},
        DialogueCase{"port_2_pow_32", "ABCDEF\n4294967296\n1.2.3.4\n\n", "82:84:35:39:3d:41",
                     "1.2.3.4"},
        DialogueCase{"port_hundreds_of_digits",
                     "ABCDEF\n" + std::string(300, '9') + "3\n1.2.3.4\n\n", "82:84:34:38:3c:41",
                     "1.2.3.4"},
        // Ten characters make the callsign, SSID 429; the rest of the digits are the port.
        DialogueCase{"ssid_spills_into_port", "ABCDEF-4294967299\n1\n1.2.3.4\n\n",
                     "82:84:36:39:3e:42", "1"},
        // The address answer is cut at 39 characters; the rest is left for the final reads.
        DialogueCase{"long_address", "AB\n1\n" + k45Characters + "\n", "82:84:00:00:00:00",
                     k45Characters.substr(0, 39)},
        DialogueCase{"end_of_input_at_callsign", "", "40:40:00:00:00:00", ""},
        DialogueCase{"end_of_input_at_port", "AB", "82:84:00:00:00:00", ""},
        DialogueCase{"end_of_input_at_address", "AB\n5", "82:84:00:00:01:00", ""},
        DialogueCase{"end_of_input_at_pause", "AB\n5\n1.2.3.4", "82:84:00:00:01:00", "1.2.3.4"}),
    [](const testing::TestParamInfo<DialogueCase>& param_info) { return param_info.param.name; });

// Both outputs must end in status 1 and differ only in the reason: /dev/full opens but refuses
// every write, while a closed descriptor cannot be written to at all.
TEST(DialogueOutput, LostOutputIsAFailureWithItsReason) {
  const struct {
    StreamSetup output;
    const char* reason;
  } cases[] = {{{StreamSetup::Kind::kPath, "/dev/full"}, "No space left on device"},
               {{StreamSetup::Kind::kClosed, ""}, "Bad file descriptor"}};
  for (const auto& c : cases) {
    ChildOptions options;
    options.output = c.output;
    // These answers are complete and valid, which leaves the lost output as the only cause of a
    // failure.
    const ChildResult result = run_program("ABCDEF\n1\n10.0.0.1\n\n", options);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 1) << c.output.path;
    EXPECT_EQ(result.err,
              console_text("callsign-arp: write error: " + std::string(c.reason) + "\n"));
  }
}

// Over pipes nothing shows unless the program flushes it: each prompt must be on screen
// while the program waits for its answer, and after the report it waits for one more Enter.
TEST(DialogueTiming, EachPromptIsShownBeforeTheWaitForItsAnswer) {
  InteractiveChild child(program.dialogue_command);
  // What the output must end with when each answer is due. The banner belongs to the first entry
  // because no read comes between it and the callsign prompt.
  const std::string prompts[] = {
      kBanner + "\nEnter the Callsign:", "\nEnter the RadioPort:", "\nEnter IP Address:"};
  const std::string answers[] = {"ABCDEF\n", "1\n", "10.0.0.1\n"};
  // The order is prompt, silence, answer. Typing ahead would spare the program its wait, and a
  // prompt still held in its buffer could go unnoticed.
  for (int i = 0; i < 3; ++i) {
    // Stops the test on failure, as answers typed to a prompt that never came would only cause
    // further failures.
    ASSERT_TRUE(child.wait_for_output_ending(console_text(prompts[i]), program.allowance))
        << "prompt " << i << " not shown; output so far: " << child.output();
    EXPECT_TRUE(child.stays_waiting(program.quiet_period)) << "did not wait for answer " << i;
    child.type(answers[i]);
  }
  ASSERT_TRUE(child.wait_for_output_ending(console_text(report("82:84:34:38:3c:40", "10.0.0.1")),
                                           program.allowance));
  EXPECT_TRUE(child.stays_waiting(program.quiet_period)) << "did not wait for the last Enter";
  child.type("\n");
  EXPECT_EQ(child.wait_for_exit(program.allowance), 0);
  // The checks above look at the end of the output only; this one compares all of it, so stray
  // text between prompts or after the last Enter fails too.
  EXPECT_EQ(child.output(), transcript("82:84:34:38:3c:40", "10.0.0.1"));
}

// A callsign answer of exactly ten characters fills the read: the port question comes at once,
// with no wait for an eleventh byte.
TEST(DialogueTiming, TenCharacterCallsignNeedsNoEnter) {
  InteractiveChild child(program.dialogue_command);
  // Waiting for the first prompt makes sure that the next one is brought about by the ten
  // characters alone.
  ASSERT_TRUE(child.wait_for_output_ending(console_text(kBanner + "\nEnter the Callsign:"),
                                           program.allowance));
  // No line end follows on purpose: a program that reads on for an eleventh byte would hang here
  // and never ask for the port.
  child.type("N0CALLABCD");
  EXPECT_TRUE(
      child.wait_for_output_ending(console_text("\nEnter the RadioPort:"), program.allowance))
      << "waited for more of the callsign; output so far: " << child.output();
  // The "2" arrives after the callsign read is full, so it must count as the port and not as more
  // callsign.
  child.type("2\n44.0.0.1\n\n");
  EXPECT_EQ(child.wait_for_exit(program.allowance), 0);
}

// The address stops at the blank, and the final reads find " ok" and its line end already there.
// No further Enter is typed, so a program that still wanted one would not exit within the
// allowance.
TEST(DialogueTiming, TextAfterTheAddressEndsItWithoutWaiting) {
  InteractiveChild child(program.dialogue_command);
  child.type("ABCDEF\n1\n10.0.0.1 ok\n");
  EXPECT_EQ(child.wait_for_exit(program.allowance), 0);
  EXPECT_EQ(child.output(), transcript("82:84:34:38:3c:40", "10.0.0.1"));
}

}  // namespace
