// The echo test image compiled into the engine tests: its main under a name of its own, so that
// the tests can run it on a board of theirs as the runner runs an image.
#define main echo_image_main
#include "echo_image.cpp"
