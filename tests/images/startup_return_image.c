/* An entry that returns at once: the process ends without a window or message. */
void ImageMain(void) {}
