// VorlaScan: turns a scanned picture into editable outlines.
#include "shell/VorlaScanApp.h"

int main(int argc, char** argv) {
  vorla::CVorlaScanApp app(argc, argv);
  return app.Run();
}
