// The renderer: one Mesa off-screen context that runs the calls the GL layer
// recorded (render/Protocol.h) and answers what they ask. The program
// kdrender runs one in a process of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KdRenderEngine {
 public:
  ~KdRenderEngine();
  // Loads the libraries (once a process) and makes the context: a
  // KdRenderStart value.
  int Start();
  // Runs the coded calls; the answer of the last one that answers is
  // appended to answer. False when they could not be run (the context is
  // then lost); lost() is asked after each call.
  bool Execute(const uint8_t* calls, size_t n, std::vector<uint8_t>& answer, bool (*lost)());

 private:
  void* context_ = nullptr;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};
