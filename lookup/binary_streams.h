#pragma once

// Puts standard input and output in binary mode where the platform has a text mode, so that
// every byte, CR LF line ends included, passes through as it is. Each platform build links one
// definition.
void use_binary_streams();
