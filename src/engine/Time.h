#pragma once
// Time: the frame clock the scene runs on. Main thread only.
//
// DeltaTime is the frame's scaled time in seconds (real frame time × TimeScale; fixed 1/60 s steps in
// headless runs). Everything that waits, moves or fades uses it, so a time scale of 0 freezes them all.

namespace vantry::engine {

class Time {
 public:
  static float DeltaTime() { return _deltaTime; }
  static float UnscaledDeltaTime() { return _unscaledDeltaTime; }
  // Seconds of scaled time since start.
  static double Now() { return _now; }
  // Seconds of unscaled time since start.
  static double UnscaledNow() { return _unscaledNow; }
  static long FrameCount() { return _frameCount; }
  // The global time scale; 0 pauses the game. Negative values are treated as 0.
  static float TimeScale() { return _timeScale; }
  static void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }

  // Called by the engine at the start of a frame.
  static void BeginFrame(float unscaledDeltaTime) {
    _unscaledDeltaTime = unscaledDeltaTime;
    _deltaTime = unscaledDeltaTime * _timeScale;
    _now += _deltaTime;
    _unscaledNow += unscaledDeltaTime;
    ++_frameCount;
  }
  // Back to the state of a fresh process (tests).
  static void Reset() {
    _deltaTime = _unscaledDeltaTime = 0;
    _now = _unscaledNow = 0;
    _frameCount = 0;
    _timeScale = 1;
  }

 private:
  static inline float _deltaTime = 0;
  static inline float _unscaledDeltaTime = 0;
  static inline double _now = 0;
  static inline double _unscaledNow = 0;
  static inline long _frameCount = 0;
  static inline float _timeScale = 1;
};

}  // namespace vantry::engine
