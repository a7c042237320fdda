package com.corvanta.javahost;

/** Ends the host with a one-line reason and an exit code. */
final class HostError extends RuntimeException {
    private static final long serialVersionUID = 1L;

    static final int FAILED = 1;
    static final int BAD_INPUT = 2;

    final int exitCode;

    HostError(int exitCode, String reason) {
        super(reason);
        this.exitCode = exitCode;
    }
}
