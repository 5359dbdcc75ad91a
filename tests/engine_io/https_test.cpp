// https: a server whose certificate nobody vouches for is refused, never answered.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <thread>

#include "engine/net/http.hpp"
#include "tests/engine_io/loopback_server.hpp"
#include "tests/engine_io/temp_dir.hpp"

namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void writeSelfSigned(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for 3600 seconds, so the dates are no reason for the refusal.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // This pointer belongs to the certificate: adding an entry through it changes the subject in
    // place, and it must not be freed separately.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name and the key signs itself, so no chain leads to an
    // authority the client knows.
    X509_set_issuer_name(cert, name);
    // Signing comes after the other fields are set, because the signature covers them; a later
    // change would make it invalid.
    X509_sign(cert, key, EVP_sha256());
    FILE* c = std::fopen(certFile.c_str(), "wb");
    PEM_write_X509(c, cert);
    // Closing flushes the file, which the server must find complete.
    std::fclose(c);
    FILE* k = std::fopen(keyFile.c_str(), "wb");
    // No cipher is given, so the key is written unencrypted and the server can load it without a
    // phrase.
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

}  // namespace

TEST(IoHttps, UntrustedCertificateIsRefused) {
    iotest::TempDir dir;
    writeSelfSigned((dir / "cert.pem").string(), (dir / "key.pem").string());
    httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    // A server that failed to load its certificate would make the client fail too, but for the
    // wrong reason.
    ASSERT_TRUE(server.is_valid());
    bool served = false;
    server.Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
        served = true;
        res.set_content("should not be read", "text/plain");
    });
    // Binding before the thread starts makes the port known here, in time to build the address.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    engine::net::RequestDef def;
    def.url = "https://127.0.0.1:" + std::to_string(port) + "/secret";
    bool ended = false;
    engine::net::HttpEvent got;
    engine::net::request(def, [&](const engine::net::HttpEvent& e) {
        got = e;
        ended = true;
    });
    ASSERT_TRUE(iotest::drainUntil([&] { return ended; }));
    // Joining before the checks means the server thread can no longer write served, so it is read
    // without a lock.
    server.stop();
    thread.join();

    EXPECT_TRUE(got.isError);
    // The refusal comes during the TLS handshake, before any HTTP status exists.
    EXPECT_EQ(got.status, -1);
    EXPECT_TRUE(got.response.empty());
    EXPECT_FALSE(served);
    // The message must name the certificate; otherwise a plain connection failure would pass this
    // test too.
    EXPECT_NE(got.errorMessage.find("certificate"), std::string::npos) << got.errorMessage;
}
