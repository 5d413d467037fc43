/* The floor for a whole run's cost: the same dialogue in minimal C, with the same texts, the
 * same flush points and the same byte-at-a-time reads, but no conversion at all and a fixed
 * address. Whatever callsign-arp spends beyond this is its own. */
#include <stdio.h>

/* Skips blanks, then reads one word byte by byte, keeping nothing. */
static void skip_word(void) {
  int c = getchar();
  while (c == ' ' || (c >= '\t' && c <= '\r')) c = getchar();
  while (c != EOF && !(c == ' ' || (c >= '\t' && c <= '\r'))) c = getchar();
  if (c != EOF) ungetc(c, stdin);
}

int main(void) {
  static const unsigned char a[6] = {0x82, 0x84, 0x34, 0x38, 0x3c, 0x40};
  fputs("\n", stdout);
  fputs("Tamsfel Call Conversion Utility.\n"
        "  Creates the HEX Hardware Address Needed for Static ARP Entries\n", stdout);
  fputs("\nEnter the Callsign:", stdout);
  fflush(stdout);
  skip_word();
  fputs("\nEnter the RadioPort:", stdout);
  fflush(stdout);
  skip_word();
  fputs("\nEnter IP Address:", stdout);
  fflush(stdout);
  skip_word();
  fputs("\n", stdout);
  printf("The HEX ADDR=%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x\n\n", a[0], a[1], a[2], a[3], a[4], a[5]);
  printf("Type Now (ARP -s %s %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x)\n", "10.0.0.1", a[0], a[1], a[2],
         a[3], a[4], a[5]);
  fflush(stdout);
  getchar();
  getchar();
  return 0;
}
