# Tests of the AI gateway, shared AI service and account pairing.
