// Where the test peers (tests/peers/NAME.cpp, built as peer_NAME) are: beside the program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace quillon {

inline std::string PeerPath(const std::string& name) {
  const std::string bin = QUILLON_BINARY;
  const std::string path = bin.substr(0, bin.rfind('/') + 1) + "peer_" + name;
  if (access(path.c_str(), X_OK) != 0) ADD_FAILURE() << "build the peer first: " << path;
  return path;
}

}  // namespace quillon
