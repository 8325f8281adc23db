// Start-up entry points that need nothing beyond the loader.
extern "C" {

// Present for images that call it around deep recursion; there is nothing to check.
void RuntimeStackCheck() {}

}  // extern "C"
