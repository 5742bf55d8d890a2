// The process entry of every image on the host: the runner owns main, and the image's own main
// (renamed at build time) runs inside it on the virtual board.
#include "image_variables.h"
#include "run.h"

int tarvik_image_main(void);

int main(int argc, char** argv) {
  return tarvik::runner::runnerMain(argc, argv,
                                    tarvik::runner::ImageEntry{tarvik_image_main, tarvik::board::imageVariables()});
}
