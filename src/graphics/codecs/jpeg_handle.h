// Calling libjpeg, which reports an error by not returning.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace inkvale {

/// Owns a jpeg_compress_struct or jpeg_decompress_struct that prints nothing and ends no process.
template <class State>
class XJpegHandle {
 public:
  XJpegHandle() {
    state_.err = jpeg_std_error(&errors_);
    errors_.output_message = [](j_common_ptr) {};
    errors_.error_exit = [](j_common_ptr state) {
      std::longjmp(static_cast<XErrors*>(state->err)->recovery, 1);
    };
  }
  XJpegHandle(const XJpegHandle&) = delete;
  XJpegHandle& operator=(const XJpegHandle&) = delete;
  ~XJpegHandle() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&state_)); }

  State& Get() { return state_; }

  /// Every call into libjpeg belongs in some `steps`. An error jumps out of them, so they must hold
  /// nothing that has a destructor. Returns whether they ran to their end.
  template <class Steps>
  [[nodiscard]] bool Try(const Steps& steps) {
    if (setjmp(errors_.recovery)) return false;
    steps();
    return true;
  }

 private:
  struct XErrors : jpeg_error_mgr {
    std::jmp_buf recovery;
  };

  XErrors errors_{};
  State state_{};
};

/// Raises an error from within a callback of libjpeg's.
template <class State>
void FailJpeg(State* state) {
  state->err->error_exit(reinterpret_cast<j_common_ptr>(state));
}

}  // namespace inkvale
