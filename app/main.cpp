// Kestrin: an Intel 8085 simulator for learning assembly. Command-line arguments are ignored.
#include "app/application.h"

int main() {
    return runApplication();
}
