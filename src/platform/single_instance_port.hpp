#pragma once
// The single-instance port: a named lock owned by this process for its whole life.
#include <string_view>

namespace qm::platform {

class SingleInstancePort {
 public:
  virtual ~SingleInstancePort() = default;
  // Creates the named lock, owned by the calling thread and never released. `name` is the
  // NUL-terminated UTF-16 name. Returns false when it could not be created or already existed.
  virtual bool acquire(std::u16string_view name) = 0;
};

}  // namespace qm::platform
