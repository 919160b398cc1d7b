// The entry of the layers' link checks (CMakeLists.txt, ringdeck_layer):
// each links one layer's every object against the layers below it.
int main() {
  return 0;
}
