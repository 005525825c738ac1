// Version of the core library, for the programs' about boxes and the communication log.
extern "C" const char* OstrellVersion() {
    return "1.0";
}
