// The child-runner double: nothing runs.
#pragma once

#include <vector>

#include "platform/child_runner.h"

namespace quillon {

// Keeps every request and answers with a set result.
class RecordingChildRunner final : public ChildRunner {
 public:
  ChildResult Run(const ChildRequest& request) override {
    requests.push_back(request);
    return result;
  }
  std::vector<ChildRequest> requests;
  ChildResult result;
};

}  // namespace quillon
