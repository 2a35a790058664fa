package com.stelmaran.jni;

/** Functions handed to screen methods under a middleware layer. */
public interface WSFunctionsInterface {
}
